/*
 * Protects credentials with libsodium's secret-key encryption, under one random key kept in a file
 * beside the store. Protecting a value creates the key when no usable one exists, while
 * unprotecting only reads it. A stored value is the marker followed by the Base64 of nonce,
 * authentication tag and ciphertext. The key is read from the file on each call, so the object
 * holds only the path.
 */
#include "core/credential_protector.h"

#include "core/app_error.h"
#include "core/fixed_texts.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <sodium.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <utility>

namespace dovetrail {

namespace {

// Tells sealed values from plain ones. If it changed, values sealed earlier would count as plain
// and be returned still sealed.
const QString marker = QStringLiteral("sealed:v1:");

// The key lives in a file that only the user can read: created with mode 0600 and never
// widened, read back only when it has exactly the key's size.
class SodiumCredentialProtector : public CredentialProtector {
public:
    explicit SodiumCredentialProtector(QString keyFile) : keyFile_(std::move(keyFile)) {}

    QString protect(const QString& plain) override
    {
        const QByteArray key = loadOrCreateKey();
        const QByteArray message = plain.toUtf8();
        // Layout: 24 bytes of nonce, 16 of tag, then the ciphertext, as long as the message. A
        // 5-byte message gives 45 bytes.
        QByteArray sealed(crypto_secretbox_NONCEBYTES + crypto_secretbox_MACBYTES + message.size(), '\0');
        auto* nonce = reinterpret_cast<unsigned char*>(sealed.data());
        // Each call needs a fresh nonce, since one used twice under the same key would expose how
        // the messages relate. It is not secret and is stored in front.
        randombytes_buf(nonce, crypto_secretbox_NONCEBYTES);
        crypto_secretbox_easy(nonce + crypto_secretbox_NONCEBYTES,
                              reinterpret_cast<const unsigned char*>(message.constData()), message.size(), nonce,
                              reinterpret_cast<const unsigned char*>(key.constData()));
        return marker + QString::fromLatin1(sealed.toBase64());
    }

    std::optional<QString> unprotect(const QString& stored) override
    {
        const QByteArray sealed = QByteArray::fromBase64(stored.mid(marker.size()).toLatin1());
        // A new key could not open an old value, so none is created here.
        const QByteArray key = readKey();
        const qsizetype headerSize = crypto_secretbox_NONCEBYTES + crypto_secretbox_MACBYTES;
        // The size check also keeps the subtraction below from going negative.
        if (key.isEmpty() || sealed.size() < headerSize)
            return std::nullopt;
        const auto* nonce = reinterpret_cast<const unsigned char*>(sealed.constData());
        QByteArray message(sealed.size() - headerSize, '\0');
        // The tag is verified first, so a changed value or another key ends as nullopt, not as
        // garbled text.
        if (crypto_secretbox_open_easy(reinterpret_cast<unsigned char*>(message.data()),
                                       nonce + crypto_secretbox_NONCEBYTES,
                                       sealed.size() - crypto_secretbox_NONCEBYTES, nonce,
                                       reinterpret_cast<const unsigned char*>(key.constData()))
            != 0)
            return std::nullopt;
        return QString::fromUtf8(message);
    }

    bool isProtected(const QString& stored) const override { return stored.startsWith(marker); }

private:
    QByteArray readKey() const
    {
        const int fd = ::open(QFile::encodeName(keyFile_).constData(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
        if (fd < 0)
            return {};
        // One byte of room beyond the key's size shows up a file that is too long: with a 32-byte
        // key, a longer file reads as 33 and is refused.
        QByteArray key(crypto_secretbox_KEYBYTES + 1, '\0');
        const ssize_t got = ::read(fd, key.data(), key.size());
        ::close(fd);
        if (got != crypto_secretbox_KEYBYTES)
            return {};
        key.truncate(crypto_secretbox_KEYBYTES);
        return key;
    }

    QByteArray loadOrCreateKey()
    {
        QByteArray key = readKey();
        if (!key.isEmpty())
            return key;
        QDir().mkpath(QFileInfo(keyFile_).absolutePath());
        key.resize(crypto_secretbox_KEYBYTES);
        randombytes_buf(key.data(), key.size());
        // A damaged key file can recover nothing; replacing it only means signing in again.
        ::unlink(QFile::encodeName(keyFile_).constData());
        // O_EXCL makes the call fail if a file has appeared at the path since the unlink, so the
        // key goes only into a file created here, with its mode set from the start.
        const int fd = ::open(QFile::encodeName(keyFile_).constData(),
                              O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, S_IRUSR | S_IWUSR);
        // The key must be on disk before anything sealed with it is stored, or a crash could leave
        // values that nothing opens.
        if (fd < 0 || ::write(fd, key.constData(), key.size()) != key.size() || ::fsync(fd) != 0) {
            const int error = errno;
            if (fd >= 0)
                ::close(fd);
            throw FileSystemError(fixedTexts::credentialKeyNotSaved + keyFile_,
                                  {ErrorDomain::posix, error});
        }
        ::close(fd);
        return key;
    }

    QString keyFile_;
};

}

std::shared_ptr<CredentialProtector> platformCredentialProtector(const QString& keyDirectory)
{
    // libsodium must be initialised before its other calls; a repeated call returns 1, which
    // passes.
    if (sodium_init() < 0)
        throw AppError(fixedTexts::cryptoNotInitialised);
    return std::make_shared<SodiumCredentialProtector>(keyDirectory + QStringLiteral("/credential.key"));
}

}
