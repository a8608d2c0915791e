#include "service/service_client.h"

#include "core/app_error.h"
#include "core/cancellation.h"
#include "core/operation_stop.h"
#include "core/worker.h"
#include "service/json_readers.h"

#include <nlohmann/json.hpp>

#include <utility>

namespace dovetrail {

QUrl ServiceClient::uri(const QString& path) const
{
    if (baseUrlError)
        std::rethrow_exception(baseUrlError);
    return QUrl(baseUrl + path);
}

void ServiceClient::requireOpen() const
{
    if (cancellation)
        cancellation->throwIfCancelled();
    if (session && session->ended)
        throw SessionEndedError();
}

void ServiceClient::requireAcceptedSession(const ApiResponse& response) const
{
    if (response.status == 401)
        throw SessionRejectedError(session);
}

QCoro::Task<ApiResponse> ServiceClient::send(ApiRequest request) const
{
    const ApiResponse response = co_await sendSignedOut(std::move(request));
    requireAcceptedSession(response);
    co_return response;
}

QCoro::Task<ApiResponse> ServiceClient::sendSignedOut(ApiRequest request) const
{
    requireOpen();
    if (unreachable && *unreachable)
        std::rethrow_exception(*unreachable);
    try {
        co_return co_await sendApiRequest(network, std::move(request), cancellation);
    } catch (const NetworkError&) {
        if (unreachable)
            *unreachable = std::current_exception();
        throw;
    } catch (const TimeoutError&) {
        if (unreachable)
            *unreachable = std::current_exception();
        throw;
    }
}

QCoro::Task<nlohmann::json> ServiceClient::getJson(QString path, QueryItems query) const
{
    ApiRequest request{"GET", withQuery(uri(path), query), jsonHeaders, {}, timeouts.listing};
    const ApiResponse response = co_await send(std::move(request));
    requireSuccess(response);
    // A file listing of a large folder takes a quarter of a second to read, which the window
    // would otherwise stand still for. Handed back by pointer: a copy of the tree is not free.
    const auto parsed =
        co_await onWorker([response] { return std::make_shared<nlohmann::json>(parseJson(response.text())); });
    co_return std::move(*parsed);
}

}
