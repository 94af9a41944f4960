#pragma once

// Addresses of files the service names in its records (a voter's "imageUrl").
#include <QString>
#include <QUrl>
#include <optional>

// The service base URL followed by `path`, read as a path (and query) under the base:
// whatever the text holds ("//other.host/x", "@other.host", "http://...", "/../.."),
// the address keeps the base's scheme, host and port and stays beneath its path.
// Nothing for an empty path or one that cannot stay beneath the base.
std::optional<QUrl> serviceResourceUrl(const QString &path);
