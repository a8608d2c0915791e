#pragma once

#include "core/app_locale.h"

#include <QComboBox>

#include <memory>
#include <optional>

namespace dovetrail {

class PreferenceStore;

// The language code the selector shows: the chosen locale's, else the language the interface
// runs in, when it is one of the four; "ko" otherwise.
QString selectedLanguageCode(const std::optional<AppLocale>& chosen, const QString& languageInEffect);

// The drop-down of the four interface languages in the title bar. Choosing one switches the
// whole interface at once and saves the choice.
class LanguageSelector : public QComboBox {
    Q_OBJECT
public:
    explicit LanguageSelector(std::shared_ptr<PreferenceStore> store, QWidget* parent = nullptr);

    // Shows the current choice and the hint in the language in effect.
    void refresh();

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void choose(int index);

    std::shared_ptr<PreferenceStore> store_;
};

}
