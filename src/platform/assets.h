#pragma once

#include <QByteArray>
#include <QImage>
#include <QString>

// Built-in assets: fonts, art drawn at build time, animations. Paths are the
// program's own ("assets/logo/logo.png") and map to resources (":/assets/...").
namespace Assets {

// Registers the resources and the embedded fonts; call once after the application object exists.
void initialize();

QString resourcePath(const QString &assetPath);
QByteArray read(const QString &assetPath);
QImage image(const QString &assetPath);

// Family names of the embedded fonts (valid after initialize()).
QString bengaliFamily();
QString iconFamily();

} // namespace Assets
