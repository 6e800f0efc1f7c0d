#pragma once
// The converter's dialog: the source's type and file, the target's type and file (or the source
// converted in place and renamed), and the conversion on a worker thread with its percentage,
// pause, resume and the cancel question.
//
// Names follow their types: a name loses its image extensions and gets its type's ("disc.iso"
// becomes "disc.FCD" for the FCD type, "disc.iso.fcd" becomes "disc.fcd": an extension typed in
// another case is kept, as this platform's names keep their case) whenever its field loses the
// focus, its type is chosen, or the overwrite box changes. The target list greys the source's type, so a conversion never keeps
// the type it has. Convert is enabled only by the target name's update, after each conversion too.
//
// The worker reports its progress as blocking calls onto the user's thread and its end as a
// queued call after the last report. Pause holds it at its next step; the cancel question holds it
// while it is open, and Yes stops it. A raw image converted in place cannot stop halfway without
// losing its volume: its question says so, and the conversion then runs to its end.

#include <QString>

#include <functional>
#include <memory>

#include "components/JobDialog.h"
#include "components/JobProgress.h"
#include "convert/ConvertJob.h"
#include "image/ImageTypeList.h"

class QCheckBox;
class QGridLayout;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QTimer;
class QToolButton;

namespace components {
class CIconComboBox;
class CRelayedProgress;
}

namespace convert::ui {

class CConvertDlg : public components::CJobDialog {
    Q_OBJECT
public:
    static constexpr int kDialog = 169;
    static constexpr int kSourceType = 1120;
    static constexpr int kSourceName = 1119;
    static constexpr int kSourceBrowse = 1121;
    static constexpr int kOverwrite = 1082;
    static constexpr int kTargetType = 1118;
    static constexpr int kTargetName = 1003;
    static constexpr int kTargetBrowse = 1122;
    static constexpr int kAbout = 1019;
    static constexpr int kHelp = 1035;
    static constexpr int kConvert = 1106;
    static constexpr int kPause = 1130;
    static constexpr int kResume = 1131;
    static constexpr int kClose = 1;
    static constexpr int kCancel = 2;
    static constexpr int kProgress = 1005;
    static constexpr int kPercent = 1096;

    // The cancel question, and the one of a conversion that cannot stop halfway.
    static constexpr std::uint32_t kReallyAbort = 61231;
    static constexpr std::uint32_t kReallyAbortRawInPlace = 61960;

    // host: the engines' host, which tells the conversion's file errors and refusals.
    explicit CConvertDlg(host::IHost& host, QWidget* owner = nullptr);
    // Destroyed while a conversion runs, it stops it (as far as it can stop) and waits for it.
    ~CConvertDlg() override;

    // The dialog is the program's only window: a window of its own on the taskbar. Before showing.
    void SetStandalone(bool standalone);
    bool Standalone() const { return standalone; }
    // What Help does: the program opens its manual (the same as its Help command).
    void SetHelpOpener(std::function<void()> opener) { helpOpener = std::move(opener); }

    // A conversion runs (started and its end not yet handled).
    bool Running() const { return running; }
    // The percentage shown, -1 before the first report.
    int Percent() const { return lastPercent; }

    // The rules of the fields, as the dialog applies them on its own (public for tests).
    void SourceNameUpdate();
    void OverwriteUpdate();
    void TargetNameUpdate();

Q_SIGNALS:
    // The conversion started (after its engines were made) and ended; converted also covers the
    // rename of an in-place conversion.
    void Started();
    void Ended(bool converted);
    void PercentChanged(int percent);

protected:
    bool JobRunning() const override { return running; }
    void AskToStop() override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void FillTypes(components::CIconComboBox* combo);
    const image::CImageType* TypeOf(const components::CIconComboBox* combo) const;
    // name normalised with row: without its image extensions, then "." and the row's extension
    // (or the name's own spelling of it).
    QString Normalised(const image::CImageType& row, const QString& name) const;
    void SetNormalised(QLineEdit* field, const image::CImageType* row);

    void OnSourceChosen();
    void OnTargetChosen();
    void BrowseSource();
    void BrowseTarget();
    void About();
    void Help();
    void Convert();
    void SetBusy(bool busy);
    void ShowProgressRow(bool show);
    void OnTotal(std::uint64_t bytes);
    void OnAdvance(std::uint64_t bytes);
    void OnEnded();
    void Pause();
    void Resume();

    host::IHost& host;
    const image::CImageTypeList types;
    convert::CConverter converter;
    std::unique_ptr<components::CRelayedProgress> sink;  // the worker's reports
    QObject* relay;  // receives the worker's calls, so they pass by themselves when the dialog goes
    QTimer* askLater;  // the cancel question that waited for the worker's total
    convert::CConvertJob* job = nullptr;  // the running job (the converter owns it)
    std::function<void()> helpOpener;
    bool standalone = false;
    bool running = false;
    components::CStopQuestion question;  // the cancel question
    bool endPending = false;    // the end arrived while the question was open or the dialog goes
    bool closing = false;       // the destructor runs: reports are no longer shown
    bool cannotStop = false;    // a raw image moves in place: stopping halfway would ruin it
    bool totalKnown = false;    // the worker has opened the source and told the total
    bool cancelWanted = false;  // Cancel came before that, in place: it is asked then
    int lastPercent = -1;
    std::uint64_t bytesDone = 0;
    std::uint64_t bytesTotal = 0;

    components::CIconComboBox* sourceType;
    QLineEdit* sourceName;
    QToolButton* sourceBrowse;
    QCheckBox* overwrite;
    components::CIconComboBox* targetType;
    QLineEdit* targetName;
    QToolButton* targetBrowse;
    QPushButton* aboutButton;
    QPushButton* helpButton;
    QPushButton* convertButton;
    QPushButton* pauseButton;
    QPushButton* resumeButton;
    QPushButton* closeButton;
    QPushButton* cancelButton;
    QProgressBar* bar;
    QLabel* percent;
};

}  // namespace convert::ui
