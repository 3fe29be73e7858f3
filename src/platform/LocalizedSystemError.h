#pragma once

#include <QString>

#include <system_error>

namespace quenmar {

// Why a system call failed, in the interface's language: the common reasons
// in words of our own (core/SystemErrorText), any rarer one in the system's
// description.
QString localizedSystemError(int error);
QString localizedSystemError(const std::error_code& error);
// The same for a description the system gave as text, as Qt's file classes
// pass it on (`QFileDevice::errorString`): the common ones are recognised.
QString localizedSystemError(const QString& systemDescription);

}  // namespace quenmar
