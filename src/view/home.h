#pragma once

// The home shell. A placeholder until the home shell is built: it only names itself.
#include <QWidget>

class Home : public QWidget
{
    Q_OBJECT
public:
    explicit Home(QWidget *parent = nullptr);

protected:
    void paintEvent(QPaintEvent *) override;
};
