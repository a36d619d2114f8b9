#pragma once
// The tab order check the Qt window tests share.
#include <QTest>
#include <QWidget>
#include <vector>

// Tab takes the focus from each widget of `orden` to the next one (widgets
// that Tab passes over do not count).
inline void ComprobarOrdenTab(const std::vector<QWidget*>& orden) {
    for (std::size_t i = 0; i + 1 < orden.size(); ++i) {
        QWidget* siguiente = orden[i]->nextInFocusChain();
        while (!(siguiente->focusPolicy() & Qt::TabFocus)) siguiente = siguiente->nextInFocusChain();
        QCOMPARE(siguiente, orden[i + 1]);
    }
}
