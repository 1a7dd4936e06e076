#pragma once
// The native plug-ins that the host registers (battery, connectivity, URL launching). The host
// registers them once, before the application runs; the library calls them by channel.

#include "api/orvento_app.h"

#include <QByteArray>
#include <QString>

#include <optional>

namespace NativePlugins {

void registerHandler(const QString& channel, OrventoPluginHandler handler, void* userData);
bool has(const QString& channel);
// The plug-in's JSON answer, or nothing when no plug-in serves the channel or the call failed.
std::optional<QByteArray> call(const QString& channel, const QString& method,
                               const QByteArray& arguments = {});

} // namespace NativePlugins
