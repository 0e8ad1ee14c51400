#pragma once

#include <QApplication>
#include <QMessageBox>
#include <QPushButton>
#include <QStringList>
#include <QTimer>

// Answers every modal message box that opens while it lives, pressing its default button, and
// keeps the texts in the order they were shown. A test arms it before the action that may show
// a box, so the modal loop of that box ends without a person.
class ModalBoxWatcher {
public:
    ModalBoxWatcher() {
        m_timer.setInterval(20);
        QObject::connect(&m_timer, &QTimer::timeout, [this] { answer(); });
        m_timer.start();
    }

    const QStringList& texts() const { return m_texts; }
    const QStringList& titles() const { return m_titles; }

private:
    void answer() {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (box == nullptr || !box->isVisible())
            return;
        m_texts << box->text();
        m_titles << box->windowTitle();
        QAbstractButton* button = box->defaultButton();
        if (button == nullptr && !box->buttons().isEmpty())
            button = box->buttons().first();
        if (button != nullptr)
            button->click();
        else
            box->reject();
    }

    QTimer m_timer;
    QStringList m_texts;
    QStringList m_titles;
};
