#pragma once

// The selected tab of a row of tabs, shared by the tab row and the pages it switches.
#include <QObject>

class TabController : public QObject
{
    Q_OBJECT
public:
    explicit TabController(int length, QObject *parent = nullptr) : QObject(parent), m_length(length) {}

    int length() const { return m_length; }
    int index() const { return m_index; }
    void setIndex(int index)
    {
        if (index < 0 || index >= m_length || index == m_index)
            return;
        m_index = index;
        Q_EMIT indexChanged(index);
    }

Q_SIGNALS:
    void indexChanged(int index);

private:
    int m_length;
    int m_index = 0;
};
