/*
 * Builds a scrolling page whose single centred column stacks the logo, tagline, sign-in card and
 * terms notice. The constructor creates and arranges the widgets without any wording, then ends
 * with refresh(), which fills in the current strings and passes the request on to the card. A
 * later refresh() therefore rewords the same widgets and rebuilds nothing.
 */
#include "screens/login_screen.h"

#include "core/app_locale.h"
#include "screens/app_theme.h"
#include "screens/icons.h"
#include "screens/password_auth_card.h"

#include <QLabel>
#include <QVBoxLayout>

namespace dovetrail {

namespace {

constexpr int columnWidth = 460;

}

LoginScreen::LoginScreen(DesktopHomeState& state, QWidget* parent) : QScrollArea(parent)
{
    // The page grows to fill the viewport, which gives the stretches below room to centre the
    // column; scrolling starts once the viewport is shorter than the page's minimum height.
    setWidgetResizable(true);
    setFrameShape(QFrame::NoFrame);
    setFocusPolicy(Qt::NoFocus);
    auto* page = new QWidget;
    page->setObjectName(QStringLiteral("PageBackground"));
    page->setAttribute(Qt::WA_StyledBackground);

    auto* column = new QWidget(page);
    column->setMaximumWidth(columnWidth);
    auto* logo = new QLabel(column);
    logo->setFixedSize(92, 92);
    logo->setPixmap(logoPixmap(92, 18, devicePixelRatioF()));
    tagline_ = new QLabel(column);
    tagline_->setProperty(toneProperty, "muted");
    tagline_->setAlignment(Qt::AlignHCenter);
    tagline_->setWordWrap(true);
    setTextStyle(tagline_, 15);
    card_ = new PasswordAuthCard(state, column);
    terms_ = new QLabel(column);
    terms_->setProperty(toneProperty, "muted");
    terms_->setAlignment(Qt::AlignHCenter);
    terms_->setWordWrap(true);
    terms_->setTextFormat(Qt::PlainText);
    setTextStyle(terms_, 12);

    auto* columnLayout = new QVBoxLayout(column);
    columnLayout->setContentsMargins(0, 0, 0, 0);
    columnLayout->setSpacing(0);
    columnLayout->addWidget(logo, 0, Qt::AlignHCenter);
    columnLayout->addSpacing(14);
    columnLayout->addWidget(tagline_);
    columnLayout->addSpacing(22);
    columnLayout->addWidget(card_);
    columnLayout->addSpacing(18);
    columnLayout->addWidget(terms_);

    auto* row = new QHBoxLayout;
    row->addStretch();
    // Only the column has a stretch factor, so it takes the width first, up to its maximum, and
    // the side stretches share what is left. With 1000 available inside the margins it gets 460
    // and each side 270.
    row->addWidget(column, 1);
    row->addStretch();
    auto* pageLayout = new QVBoxLayout(page);
    pageLayout->setContentsMargins(24, 32, 24, 32);
    pageLayout->addStretch();
    pageLayout->addLayout(row);
    pageLayout->addStretch();
    setWidget(page);
    // Comes last because it uses the tagline, the terms label and the card, which must all exist
    // by now.
    refresh();
}

void LoginScreen::refresh()
{
    const AppStrings strings = currentAppStrings();
    tagline_->setText(strings.loginTagline());
    terms_->setText(strings.termsNotice());
    card_->refresh();
}

LoginScreen* buildLoginScreen(DesktopHomeState& state, QWidget* parent)
{
    return new LoginScreen(state, parent);
}

}
