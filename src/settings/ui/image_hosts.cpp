/*
 * Reads the picture hosts from the build constants, cutting the image service's out of its base
 * address.
 */
#include "settings/ui/image_hosts.h"

#include "settings/ui/build_settings.h"

#include <QUrl>

namespace imagehosts {

QString fileHost() { return QString::fromUtf8(SettingsUiBuild::fileHost); }

QString imageServiceHost() { return QUrl(QString::fromUtf8(SettingsUiBuild::imageServiceBase)).host(); }

}  // namespace imagehosts
