#pragma once

#include "fakeservice/fake_service.h"

#include <QString>

namespace dovetrail::devservice {

// What the reference service starts with on its first run, so every screen shows something:
// the demo member (login ID "demo", nickname "Demo"), a second member who uploaded a few files,
// a parent group (where sign-up puts new members) with two child groups, each with its sync
// folder; the demo member owns one child group and is a plain member of the parent and of the
// other child. Passwords are given as the hashes to keep; the second member's is a random one.
test::FakeModel seedModel(const QString& demoPasswordHash, const QString& otherPasswordHash);

}
