#include "sync/file_failure.h"

#include "core/app_error.h"
#include "core/fixed_texts.h"
#include "service/error_text.h"
#include "sync/download_transfer.h"
#include "sync/upload_transfer.h"

namespace dovetrail {

namespace {

// The access rules refuse no connection, whatever its failure's words.
std::optional<FileRefusal> connectionLost(const std::exception_ptr& failure, ConnectionLoss connectionLoss)
{
    if (connectionLoss == ConnectionLoss::endsPlan)
        return std::nullopt;
    return FileRefusal{diagnosticErrorMessage(failure)};
}

}

std::optional<FileRefusal> fileRefusalFor(const std::exception_ptr& failure, ConnectionLoss connectionLoss)
{
    try {
        std::rethrow_exception(failure);
    } catch (const FileReadError&) {
        // Before the codes below: an unreadable file says why in the system's own words.
        return FileRefusal{diagnosticErrorMessage(failure), isPermissionError(failure)};
    } catch (const OutsideFolderError& refusal) {
        return FileRefusal{refusal.text()};
    } catch (const NetworkError&) {
        return connectionLost(failure, connectionLoss);
    } catch (const TimeoutError&) {
        return connectionLost(failure, connectionLoss);
    } catch (...) {
    }
    // Only putting a download in place meets these.
    if (isNameRefusal(failure))
        return FileRefusal{fixedTexts::nameRefused};
    if (isPathThroughFile(failure))
        return FileRefusal{fixedTexts::fileInFolderPlace};
    return std::nullopt;
}

}
