#pragma once

// The update page: what the version file says about the newer version, with the two
// download links, and "Continue" unless the update is required. It replaces the whole
// screen stack, so there is no way back to the splash; it rebuilds whenever
// ProviderSplash notifies.
#include <QWidget>

class QVBoxLayout;

class UpdatePage : public QWidget
{
    Q_OBJECT
public:
    static constexpr int maxCardWidth = 600;

    explicit UpdatePage(QWidget *parent = nullptr);

protected:
    void paintEvent(QPaintEvent *) override;
    void resizeEvent(QResizeEvent *) override;

private:
    void rebuild();
    void fitCard();
    static QWidget *buildVersionChip(const QString &label, const QString &version, const QColor &background,
                                     const QColor &foreground);

    QWidget *m_card = nullptr;
    QWidget *m_cardHost = nullptr;
    QWidget *m_content = nullptr;
};
