/*
 * Looks up headers and query parameters of a logged request by scanning in stored order: the first
 * match wins, and nullopt means absent, not empty.
 */
#include "fakeservice/fake_service.h"

namespace dovetrail::test {

std::optional<QString> RecordedRequest::header(const QString& name) const
{
    for (const auto& [key, value] : headers) {
        if (key.compare(name, Qt::CaseInsensitive) == 0)
            return value;
    }
    return std::nullopt;
}

std::optional<QString> RecordedRequest::queryValue(const QString& key) const
{
    for (const auto& [name, value] : query) {
        if (name == key)
            return value;
    }
    return std::nullopt;
}

}
