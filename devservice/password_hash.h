#pragma once

#include <QString>

namespace dovetrail::devservice {

// Passwords are kept only as salted Argon2id hashes (libsodium's string form), never as given.
QString hashPassword(const QString& password);
bool verifyPassword(const QString& hash, const QString& password);

}
