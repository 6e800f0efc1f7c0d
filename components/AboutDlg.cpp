#include "components/AboutDlg.h"

#include <QLabel>
#include <QPushButton>

#include "components/AnimatedPicture.h"
#include "components/StaticLink.h"
#include "components/QtText.h"
#include "res/ui/Images.h"

namespace components {

namespace {

constexpr int kOk = 1;
constexpr char kSupportTarget[] = "mailto:support@zintrax.example";

}  // namespace

CAboutDlg::CAboutDlg(QWidget* owner) : CDialogBase(kResource, owner)
{
    // The layout in dialog units; a control whose text needs more room than its box there gets it,
    // and whatever stands below moves down by as much, so no text is cut off in a wider font.
    const auto box = [this](int x, int y, int width, int height) {
        return QRect(QPoint(FromDialogUnits(x, y).width(), FromDialogUnits(x, y).height()),
                     FromDialogUnits(width, height));
    };
    int pushedDown = 0;
    int right = 0;
    int bottom = 0;
    const auto place = [&](QWidget* control, QRect rect) {
        rect.translate(0, pushedDown);
        const QSize needed = control->sizeHint();
        rect.setSize(rect.size().expandedTo(needed));
        control->setGeometry(rect);
        right = std::max(right, rect.right() + 1);
        bottom = std::max(bottom, rect.bottom() + 1);
        return rect;
    };

    auto* description = Numbered(new QLabel(Caption(kResource, kDescription), this), kDescription);
    description->setAlignment(Qt::AlignRight | Qt::AlignTop);
    description->setTextFormat(Qt::PlainText);
    const QRect wanted = box(7, 26, 183, 58);
    const QRect placed = place(description, wanted);

    auto* emblem = Numbered(new CAnimatedPicture(this), kEmblem);
    (void)emblem->LoadGif(res::ui::Gif(kEmblemGif));
    place(emblem, box(7, 7, 43, 43));
    auto* banner = Numbered(new CAnimatedPicture(this), kBanner);
    (void)banner->LoadGif(res::ui::Gif(kBannerGif));
    place(banner, box(42, 7, 166, 17));

    pushedDown = placed.height() - wanted.height();
    auto* support = Numbered(new CStaticLink(Caption(kResource, kSupport), this), kSupport);
    support->SetTarget(QString::fromLatin1(kSupportTarget));
    place(support, box(7, 92, 90, 8));
    auto* webPage = Numbered(new CStaticLink(Caption(kResource, kWebPage), this), kWebPage);
    place(webPage, box(7, 103, 108, 8));

    auto* ok = Numbered(new QPushButton(Caption(kResource, kOk), this), kOk);
    ok->setDefault(true);
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);
    const QRect okBox = box(158, 135, 50, 14);
    const QSize margin = FromDialogUnits(7, 7);
    // OK keeps its place at the bottom right when the texts made the box wider.
    const int widthNeeded = std::max(FromDialogUnits(215, 156).width(), right + margin.width());
    QRect okRect = okBox.translated(widthNeeded - FromDialogUnits(215, 156).width(), 0);
    okRect = place(ok, okRect);

    setFixedSize(std::max(widthNeeded, right + margin.width()),
                 std::max(FromDialogUnits(215, 156).height() + pushedDown, bottom + margin.height()));
    emblem->Start();
    banner->Start();
}

CAboutDlg::~CAboutDlg() = default;

}  // namespace components
