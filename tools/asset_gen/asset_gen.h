#pragma once

#include <QDir>
#include <QFont>
#include <QImage>
#include <QString>
#include <functional>
#include <vector>

// A generator draws one or more files under the output folder and names each
// with its resource alias (e.g. "assets/party/party_bnp.jpg").
struct AssetContext {
    QDir out;
    QString bengaliFamily;
    QString bengaliBoldFamily;
    QString iconFamily; // Material Icons (ligature names)
    // Saves an image under its alias and records it for the resource file.
    void save(const QImage &image, const QString &alias, int quality = 92);
    // Saves bytes already encoded (formats Qt cannot write, such as GIF).
    void saveBytes(const QByteArray &bytes, const QString &alias);
    std::vector<QString> aliases;
};

using AssetGenerator = std::function<void(AssetContext &)>;

// Generators register themselves from their own files.
struct AssetRegistrar {
    AssetRegistrar(const char *name, AssetGenerator generator);
};

std::vector<std::pair<QString, AssetGenerator>> &assetGenerators();
