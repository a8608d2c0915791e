#pragma once

#include <QString>

#include <functional>
#include <optional>

namespace dovetrail {

// The process environment as the application sees it; tests supply their own.
struct Environment {
    // The value of a variable, none when it is not set at all (a set but empty one is "").
    std::function<std::optional<QString>(const QString& name)> variable;
    std::function<QString()> currentDirectory;

    static Environment system();
};

}
