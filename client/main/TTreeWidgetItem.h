#pragma once

#include <QStringList>
#include <QTreeWidgetItem>

namespace lucor {

// A tree row that carries one value beside its column texts.
template <typename T> class TTreeWidgetItem : public QTreeWidgetItem
{
public:
    TTreeWidgetItem(QTreeWidget* parent, const QStringList& texts, const T& data)
        : QTreeWidgetItem(parent, texts, Type), m_data(data)
    {
    }

    const T& GetData() const { return m_data; }

private:
    T m_data;
};

} // namespace lucor
