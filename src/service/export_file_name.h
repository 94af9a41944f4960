#pragma once

// File names built from service data ("voter_card_" + voter number + "_" + Bangla
// name) must stay plain names inside the folder they are written to, whatever the
// service sends.
#include <QString>
#include <optional>

// `name` as one safe file name: path separators, control characters, bidirectional
// overrides and the characters Windows refuses (< > : " | ? *) become "_", as do dots
// at the start (no hidden file, no ".."); the result is cut to at most `maxBytes` bytes
// of UTF-8 on a character boundary. Never empty ("_" at least).
QString safeFileName(const QString &name, int maxBytes = 200);

// The absolute path of `fileName` directly inside `folder`, or nothing when the name
// would lead anywhere else (a separator or "." / ".."), or when an entry of that name
// is a link (writing would go where the link points).
std::optional<QString> pathInFolder(const QString &folder, const QString &fileName);
