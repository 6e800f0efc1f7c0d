#pragma once
// The properties of project items: a new name, size, hidden attribute or date and time, the date
// optionally for everything below a directory. Opened on one directory of the tree (tree mode) or
// on the list's selected entries (list mode); several entries can take an attribute and a date but
// no name. Each change applies only while its check box is ticked. OK fills a request for the
// properties worker, which applies it behind the wait dialog; the dialog itself changes nothing.

#include <QString>

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "components/DialogBase.h"
#include "core/DiscTree.h"
#include "core/PropertiesWorker.h"

class QCheckBox;
class QLineEdit;
class QRadioButton;

namespace core::ui {

// A date and time typed by the user: six whole numbers shaped "%d-%d-%d %d:%d:%d", written back
// as "%02d-%02d-%02d %02d:%02d:%02d" in the order typed. Ranges are not checked (a month 13 is
// kept), but each number must fit the disc date's byte it goes into: the year (where dateFormat
// puts it) 1900 to 2155, the others 0 to 255. Nothing for any other text.
std::optional<std::string> CheckedDateText(std::int32_t dateFormat, std::string_view typed);

class CPropertiesDlg : public components::CDialogBase {
    Q_OBJECT
public:
    static constexpr int kDialog = 142;
    static constexpr int kSourcePath = 1014;
    static constexpr int kChangeName = 1026;
    static constexpr int kName = 1010;
    static constexpr int kChangeSize = 1079;
    static constexpr int kSize = 1080;
    static constexpr int kChangeAttributes = 1081;
    static constexpr int kNormal = 1315;
    static constexpr int kHidden = 1316;
    static constexpr int kChangeDate = 1027;
    static constexpr int kDate = 1011;
    static constexpr int kIncludeSubdirectories = 1012;

    static constexpr std::uint32_t kInvalidDate = 61232;  // "无效的日期和时间！"

    // Tree mode: items holds the one directory of the tree's node (never the disc itself). List
    // mode: the selected entries, at least one. Dates show in dateFormat.
    CPropertiesDlg(const core::CDiscTree& tree, std::span<const std::uint32_t> items, bool treeMode,
                   std::int32_t dateFormat, QWidget* owner = nullptr);
    ~CPropertiesDlg() override;

    bool TreeMode() const { return treeMode; }
    bool IsFile() const { return isFile; }
    bool Cancelled() const { return cancelled; }
    // What OK asked for; nothing changes while the dialog was cancelled.
    const core::CPropertiesRequest& Request() const { return request; }
    // The last text of the date edit that passed the check.
    const QString& DateText() const { return dateText; }

    void accept() override;
    void reject() override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void Fill(const core::CDiscTree& tree, std::span<const std::uint32_t> items);
    // The date edit's text checked: kept in its written-back form, or told and put back.
    bool CheckDate();
    void DateToggled(bool on);

    const bool treeMode;
    const std::int32_t dateFormat;
    bool isFile = false;
    bool includeSubdirectories = false;
    bool cancelled = false;
    QString dateText;
    core::CPropertiesRequest request;

    QLineEdit* sourcePath;
    QCheckBox* changeName;
    QLineEdit* name;
    QCheckBox* changeSize;
    QLineEdit* size;
    QCheckBox* changeAttributes;
    QRadioButton* normal;
    QRadioButton* hidden;
    QCheckBox* changeDate;
    QLineEdit* date;
    QCheckBox* subdirectories;
};

}  // namespace core::ui
