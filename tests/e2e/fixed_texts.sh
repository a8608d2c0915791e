# The product's fixed texts for the scripts, read from the catalogue so that none is retyped.
fixed_texts_header="$(dirname "${BASH_SOURCE[0]}")/../../app/core/fixed_texts.h"

# Sets the variable $1 to the text of fixedTexts::$2, cut before its first "%" when the text is a
# format. The text must be defined on one line.
fixed_text() {
    local text
    text=$(sed -n "s/^inline const QString $2 = QStringLiteral(\"\(.*\)\");\$/\1/p" "$fixed_texts_header")
    [[ -n $text ]] || fail "the catalogue has no one-line fixed text $2"
    printf -v "$1" '%s' "${text%%\%*}"
}
