#pragma once

#include <QString>

namespace dovetrail {

// The toolkit's file of its own texts (standard buttons, text fields' context menus) for an
// interface language, such as "qtbase_zh_CN"; none for English, which is the toolkit's own.
QString toolkitTranslationName(const QString& languageCode);

// Puts the toolkit's texts into the language, replacing the previous one; open widgets follow
// through their language-change event. Returns whether the language's file was found (English
// needs none); without it the toolkit's texts stay English.
bool applyToolkitTranslation(const QString& languageCode);

}
