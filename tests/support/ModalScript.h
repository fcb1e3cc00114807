#pragma once

#include <QApplication>
#include <QTimer>
#include <QWidget>

#include <gtest/gtest.h>

#include <functional>

namespace melvorn::test {

// Acts on the modal window that opens while the script lives (created just
// before the call that opens it). A window that opens when no action was
// given fails the test and is closed; a script whose window never opens
// does nothing once it is gone.
class ModalScript
{
public:
    explicit ModalScript(std::function<void(QWidget *)> act)
    {
        m_timer.setSingleShot(true);
        QObject::connect(&m_timer, &QTimer::timeout, [act = std::move(act)] {
            QWidget *w = QApplication::activeModalWidget();
            if (!w) {
                ADD_FAILURE() << "no modal window";
            } else if (act) {
                act(w);
            } else {
                ADD_FAILURE() << "unexpected window " << w->objectName().toStdString();
                w->close();
            }
        });
        m_timer.start(0);
    }
    ModalScript(const ModalScript &) = delete;
    ModalScript &operator=(const ModalScript &) = delete;

private:
    QTimer m_timer;
};

} // namespace melvorn::test
