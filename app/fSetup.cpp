#include "app/fSetup.h"

#include "app/Settings.h"
#include "capture/Zniffer.h"
#include "platform/FormResource.h"

#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>

TfSetup::TfSetup(QWidget *Parent)
    : QDialog(Parent)
{
    TFormReader::ReadResource(this, QStringLiteral(":/forms/fSetup.json"));
    cb = FindComponent<QComboBox>(this, QStringLiteral("cb"));
    sp = FindComponent<QSpinBox>(this, QStringLiteral("sp"));
    bo = FindComponent<QPushButton>(this, QStringLiteral("bo"));
    bc = FindComponent<QPushButton>(this, QStringLiteral("bc"));

    setTabOrder(bo, bc);
    setTabOrder(bc, cb);
    setTabOrder(cb, sp);

    connect(bo, &QPushButton::clicked, this, &QDialog::accept);
    connect(bc, &QPushButton::clicked, this, &QDialog::reject);
    // activated comes only from the user: choosing an entry from code must not
    // count as a change.
    connect(cb, &QComboBox::activated, this, [this] { cbChange(); });
    // spChange follows every change of the spin edit's text. The spin box
    // reports its changes in three places: its editor while the user types
    // (also the intermediate texts, "5" on the way to "500"), its own signal
    // for changes of the value, and the end of editing, where a typed value
    // out of range has just been corrected without a signal of its own.
    connect(sp->findChild<QLineEdit *>(), &QLineEdit::textChanged, this, &TfSetup::SpinTextChanged);
    connect(sp, &QSpinBox::textChanged, this, &TfSetup::SpinTextChanged);
    connect(sp, &QSpinBox::editingFinished, this, &TfSetup::SpinTextChanged);

    FormCreate();
}

void TfSetup::FormCreate()
{
    FModified = false;

    // The spin edit cannot show a period outside its range; it shows the
    // nearest one, and Settings follows what it shows, so that the dialog and
    // the timer never disagree.
    sp->setValue(Settings.Pooling);
    FSpinText = sp->text();
    spChange();

    cb->clear();
    if (Engine)
        cb->addItems(Engine->AdapterDescriptions());

    FModified = Settings.Adapter.isEmpty();
    if (!FModified) {
        cb->setCurrentIndex(IndexOfAdapter(Settings.Adapter));
        cbChange();
        FModified = false;
    } else {
        // First run: the adapter of the default route is offered, and taking
        // it counts as a choice.
        cb->setCurrentIndex(Engine ? IndexOfAdapter(Engine->DefaultAdapterDescription()) : -1);
        cbChange();
    }
}

void TfSetup::cbChange()
{
    Settings.Adapter = cb->currentIndex() < 0 ? QString() : cb->currentText().left(MaxAdapterLength);
    FModified = true;
}

void TfSetup::spChange()
{
    bool IsNumber = false;
    const int Value = sp->text().toInt(&IsNumber);
    Settings.Pooling = IsNumber ? Value : sp->minimum();
    FModified = true;
}

void TfSetup::SpinTextChanged()
{
    if (sp->text() == FSpinText)
        return;
    FSpinText = sp->text();
    spChange();
}
