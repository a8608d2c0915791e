#pragma once

#include <QString>

#include <exception>
#include <optional>

namespace dovetrail {

// What a lost connection or a time-out does to a file's step: the clean-up ends, while a
// selective delete goes on with the next file.
enum class ConnectionLoss { endsPlan, refusesFile };

// Why a file was refused, and whether the system's access rules refused it (the log then also
// says how to allow it).
struct FileRefusal {
    QString reason;
    bool permissionProblem = false;
};

// The one rule for which failures of a file's step refuse only that file: a file that cannot be
// read, a target whose way leads out of the folder, a name the file system does not take, a
// local file where the path needs a directory, and, as connectionLoss says, a lost connection or
// a time-out. None for a stop or any other failure: they end the plan. Each step asks it only
// about the failures its own catch takes in.
std::optional<FileRefusal> fileRefusalFor(const std::exception_ptr& failure, ConnectionLoss connectionLoss);

}
