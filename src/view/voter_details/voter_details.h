#pragma once

// One voter's full record: the photo, the personal fields (voter and serial numbers
// read-only for a visitor, the vote centre always), the date of birth with its wheel
// picker, the comments and the party chooser; saving to the service and the centre
// database, and the photo card. What it holds and decides is VoterDetailsState's; this
// screen lays it out: on a window of 540 logical pixels or more the personal section
// (400 wide) beside the additional one, each scrolling by itself; narrower, one list.
#include "model/voter_model.h"
#include "provider/voter_details_state.h"
#include "widget/theme_text_field.h"

#include <QWidget>
#include <memory>

class AppBar;
class PartyChoiceButton;
class QScrollArea;
class QStackedWidget;
class ThemeTextField;
class VoterDatabase;

class VoterDetails : public QWidget
{
    Q_OBJECT
public:
    static inline const QString personalTitle = QStringLiteral("ব্যক্তিগত তথ্য");
    static inline const QString additionalTitle = QStringLiteral("অতিরিক্ত তথ্য");
    static inline const QString saveText = QStringLiteral("সংরক্ষণ করুন");
    static inline const QString photoCardText = QStringLiteral("ভোটার স্লিপ বানান");
    static constexpr int breakpoint = 540;
    static constexpr int personalWidth = 400;

    // Opened by the voter list with the tapped row and the centre's open database. The
    // record loads after the first frame.
    VoterDetails(const VoterModel &voter, std::shared_ptr<VoterDatabase> voterDatabase, QWidget *parent = nullptr);
    ~VoterDetails() override;

    // The state; tests and tools configure it before the first frame.
    VoterDetailsState &state() { return *m_state; }

    // The actions of the app bar and the buttons.
    void savePerson() { m_state->savePerson(); }
    void selectDateOfBirth();
    void createPhotoCard();

    bool isWide() const { return m_wide; }
    // The field of a caption ("ভোটার নং", ...), or null.
    ThemeTextField *field(const QString &label) const;
    PartyChoiceButton *partyChooser() const { return m_partyChooser; }
    // The scroll areas: one in the narrow layout, two (personal, additional) in the wide one.
    QList<QScrollArea *> scrollAreas() const;

protected:
    void resizeEvent(QResizeEvent *) override;

private:
    void rebuildAppBar();
    void rebuild();
    void rebuildContent();
    void rebuildNumberRow();
    QWidget *personalInfoSection();
    QWidget *additionalInfoSection();
    QWidget *buttonRow();
    QWidget *photoCardButton();
    QWidget *storedRowNotice();
    ThemeTextField *addField(QLayout *layout, ThemeTextFieldArgs args);

    VoterDetailsState *m_state;
    bool m_wide = false;
    bool m_contentBuilt = false;
    AppBar *m_appBar = nullptr;
    QStackedWidget *m_body = nullptr;
    QWidget *m_loadingView = nullptr;
    QWidget *m_emptyView = nullptr; // a load that ended without a record
    QWidget *m_content = nullptr;
    QWidget *m_numberRow = nullptr;
    PartyChoiceButton *m_partyChooser = nullptr;
    QList<ThemeTextField *> m_fields;
};
