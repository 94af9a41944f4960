#pragma once

// The sign-in screen. A placeholder until sign-in is built: it only names itself.
#include <QWidget>

class SignIn : public QWidget
{
    Q_OBJECT
public:
    explicit SignIn(QWidget *parent = nullptr);

protected:
    void paintEvent(QPaintEvent *) override;
};
