#pragma once
// The About box (dialog 100): the two animated pictures, the description, the support address and
// the product's web page as links, and OK.

#include "components/DialogBase.h"

namespace components {

class CAnimatedPicture;
class CStaticLink;

class CAboutDlg : public CDialogBase {
    Q_OBJECT
public:
    static constexpr int kResource = 100;
    static constexpr int kEmblem = 1043;       // animated picture, GIF 216
    static constexpr int kBanner = 1048;       // animated picture, GIF 217
    static constexpr int kDescription = 1049;  // right-aligned text
    static constexpr int kSupport = 1103;      // link to the support address
    static constexpr int kWebPage = 1104;      // link to the product's web page
    static constexpr int kEmblemGif = 216;
    static constexpr int kBannerGif = 217;

    explicit CAboutDlg(QWidget* owner = nullptr);
    ~CAboutDlg() override;
};

}  // namespace components
