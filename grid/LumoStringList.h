#pragma once

#include "platform/FormResource.h"

#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>

#include <functional>

// The list of choices of a Boolean, pick-list or bit-list property item, and of the
// editors that show such choices. An entry is a text and a plain 32-bit integer
// ("object": a value or a bit mask, never an owned object). With HintTexts an entry
// reads "short|long". Owned by the item or editor that uses it; UI thread only.
class TLmStringList : public QObject, public IFormStreamable
{
    Q_OBJECT

public:
    explicit TLmStringList(QObject *Parent = nullptr);

    bool HintTexts() const { return FHintTexts; }
    void SetHintTexts(bool Value) { FHintTexts = Value; }
    // Set once an entry got a non-zero object; only Clear resets it.
    bool HasObjects() const { return FHasObjects; }

    int Count() const { return int(FItems.size()); }
    QString Strings(int Index) const;
    void SetStrings(int Index, const QString &Value);
    qint32 Objects(int Index) const;
    void SetObjects(int Index, qint32 Value);
    QStringList Texts() const;

    int Add(const QString &Text);
    int AddObject(const QString &Text, qint32 Object);
    void Insert(int Index, const QString &Text, qint32 Object = 0);
    void Delete(int Index);
    void Clear();
    int IndexOf(const QString &Text) const;
    int IndexOfObject(qint32 Object) const;

    // Announcements are held back while an update is open and made once at its end.
    void BeginUpdate();
    void EndUpdate();

    // Entries and objects; HintTexts comes along from a TLmStringList source.
    void Assign(const TLmStringList &Source);
    void Assign(const QStringList &Source);
    // Short texts only when this list has HintTexts, so a drop-down shows the short names.
    void CopyTo(TLmStringList &Target) const;
    // The parts before and after the first '|', at most 255 characters each.
    QString ShortText(int Index) const;
    QString LongText(int Index) const;

    // The streamed form: the entries as (object, text) pairs.
    struct TStrObj
    {
        qint32 Object = 0;
        QString Text;
        friend bool operator==(const TStrObj &, const TStrObj &) = default;
    };
    QList<TStrObj> StrObjs() const;
    void SetStrObjs(const QList<TStrObj> &Pairs);

    // Streams the entries as "StrObjs": a flat list of object, text, object, text...
    void DefineProperties(TFiler &Filer) override;

    // Fired after every change made outside an update, and at the end of an update.
    std::function<void(TLmStringList *Sender)> OnChange;

private:
    void Changed();
    bool ValidIndex(int Index) const;

    QList<TStrObj> FItems;
    int FUpdateCount = 0;
    bool FHintTexts = false;
    bool FHasObjects = false;
};
