#pragma once

#include <QString>
#include <functional>

// Debug lines of the request and download steps. They are written only in debug
// builds; a test can capture them in any build to check what would be written
// (the access token and the bulk-data key must never be).
namespace ApiLog {

void line(const QString &text);
// Whether a line would go anywhere (lets callers skip costly formatting).
bool enabled();

// Tests: receive every line instead of the debug output; an empty function stops capturing.
void setSink(std::function<void(const QString &)> sink);

} // namespace ApiLog
