#pragma once

#include <QObject>
#include <QString>

namespace dovetrail {

// An editable text that text boxes bind to in both directions and code can rewrite.
class TextInput : public QObject {
    Q_OBJECT
public:
    explicit TextInput(QString text = {}, QObject* parent = nullptr) : QObject(parent), text_(std::move(text)) {}

    const QString& text() const { return text_; }
    void setText(const QString& text)
    {
        if (text == text_)
            return;
        text_ = text;
        emit textChanged(text_);
    }

signals:
    void textChanged(const QString& text);

private:
    QString text_;
};

}
