#pragma once

#include <QString>

#include <memory>
#include <optional>

namespace dovetrail {

// Encrypts credential values for the current user before they are stored. A protected value
// starts with a marker, so a value stored in plain text is recognised as such.
class CredentialProtector {
public:
    virtual ~CredentialProtector() = default;
    virtual QString protect(const QString& plain) = 0;
    // None when the value was protected but cannot be recovered.
    virtual std::optional<QString> unprotect(const QString& stored) = 0;
    virtual bool isProtected(const QString& stored) const = 0;
};

// The platform's facility: DPAPI on Windows; elsewhere a secret box with a random per-user
// key kept in a file only the user can read, beside the store.
std::shared_ptr<CredentialProtector> platformCredentialProtector(const QString& keyDirectory);

}
