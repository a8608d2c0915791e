/*
 * Hashes and checks passwords with libsodium. The hash string carries its own salt and cost
 * limits, so verifyPassword needs nothing but that string and the password.
 */
#include "password_hash.h"

#include <sodium.h>

#include <stdexcept>

namespace dovetrail::devservice {

namespace {

// sodium_init may be called repeatedly: it returns 1 when already initialised, and only a negative
// result is a failure.
void initialiseSodium()
{
    if (sodium_init() < 0)
        throw std::runtime_error("libsodium cannot be initialised");
}

}

// Each call draws a new salt, so hashing one password twice gives different strings; compare
// through verifyPassword, not by equality.
QString hashPassword(const QString& password)
{
    initialiseSodium();
    const QByteArray bytes = password.toUtf8();
    char hash[crypto_pwhash_STRBYTES];
    if (crypto_pwhash_str(hash, bytes.constData(), static_cast<unsigned long long>(bytes.size()),
                          crypto_pwhash_OPSLIMIT_INTERACTIVE, crypto_pwhash_MEMLIMIT_INTERACTIVE)
        != 0)
        throw std::runtime_error("out of memory while hashing a password");
    return QString::fromLatin1(hash);
}

// A malformed hash gives false, just as a wrong password does.
bool verifyPassword(const QString& hash, const QString& password)
{
    initialiseSodium();
    const QByteArray kept = hash.toLatin1();
    const QByteArray given = password.toUtf8();
    return crypto_pwhash_str_verify(kept.constData(), given.constData(),
                                    static_cast<unsigned long long>(given.size()))
           == 0;
}

}
