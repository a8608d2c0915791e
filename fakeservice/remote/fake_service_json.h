#pragma once

#include "fakeservice/fake_service.h"

#include <nlohmann/json.hpp>

// The fake service's values as JSON, for the control connection between the Windows test programs'
// stand-in FakeService and fake_service_host. Bytes travel as base64. The model's functions
// (hashPassword, verifyPassword) are not values and stay where they are.
namespace dovetrail::test::remote {

using Json = nlohmann::json;

Json modelJson(const FakeModel& model);
// Sets the model's values from json and keeps its functions.
void readModel(const Json& json, FakeModel& model);

Json faultJson(const Fault& fault);
Fault readFault(const Json& json);

Json requestJson(const RecordedRequest& request);
RecordedRequest readRequest(const Json& json);

}
