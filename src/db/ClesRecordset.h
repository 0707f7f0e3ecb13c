#pragma once

#include "db/Valeurs.h"

#include <QList>
#include <QString>
#include <QStringView>
#include <QVariant>
#include <unordered_map>
#include <vector>

// What a recordset derives from its rows to sort, filter and search them without reading every value
// again: by column, the folded texts (every letter to one case, accents kept) and the French collation
// keys; the order of every row by the last sort; and the sort itself. It reads the rows through Source
// and is told of every change of them (read, written, added, deleted): what it keeps is made at the first
// need, kept while the rows hold, and renewed for the changed rows only.
class ClesRecordset {
public:
    // The rows as the recordset holds them (a date of SQLite may still be its text).
    class Source {
    public:
        virtual ~Source() = default;
        virtual int nombreRangs() const = 0;
        virtual Valeurs::TypeColonne typeColonne(int colonne) const = 0;
        virtual const QVariant& valeurRang(int rang, int colonne) const = 0;
        // The same, a date held as its text converted (for the comparisons that need it).
        virtual const QVariant& valeurLue(int rang, int colonne) const { return valeurRang(rang, colonne); }
    };
    // One field of a sort: text in French dictionary order without regard to case, numbers as numbers,
    // dates as their wall-clock day and time, Nulls first (last when descending).
    struct Tri {
        int colonne;
        bool croissant = true;
        bool operator==(const Tri&) const = default;
    };
    // What was done since the recordset was made: the sorts made in memory (a sort SQL made, or that
    // changed nothing, is not one) and the French collation keys computed.
    struct Travail {
        int tris = 0;
        qint64 clesCalculees = 0;
    };
    // The comparisons of a search: Egal and the order comparisons take the value's type (numbers as
    // numbers, dates as dates, text without regard to case); Comme is a pattern where "*" or "%" matches
    // any run of characters, every other character literal ("_" and quotes included). CommencePar and
    // EgalTexte are literal: the field's text begins with, or equals, the value's text without regard to
    // case, every character of the value taken as typed ("*", "%", "_" and quotes included).
    enum class Comparaison {
        Egal,
        Different,
        Inferieur,
        InferieurOuEgal,
        Superieur,
        SuperieurOuEgal,
        Comme,
        CommencePar,
        EgalTexte
    };

    explicit ClesRecordset(const Source& source) : m_source(source) {}

    // What the recordset tells of its rows.
    // Every row read again. `anciens`, the rows held before with the same columns, lends the keys of
    // the texts that did not change (a key depends on its text alone); nullptr when the columns changed.
    void rangsLus(const Source* anciens);
    // The rows, as read, are in the order of `ordre` (numbers and dates whose order SQL made): a sort by
    // its first fields needs none, until a row is written or added.
    void ordreLu(QList<Tri> ordre);
    // Row `rang` was written, in the columns marked in `colonnes`.
    void rangEcrit(int rang, const QList<bool>& colonnes);
    // A row was added after the others.
    void rangAjoute();
    // Row `rang` was taken out; the rows after it moved up by one.
    void rangSupprime(int rang);
    // No rows any more, nor their order.
    void vider();

    // Sorts and their kept order.
    // True when the rows are held in an order that a sort by `tri` keeps as it is.
    bool dejaDansLOrdre(const QList<Tri>& tri) const;
    // Every row in the order of `tri`, kept for the sorts and filters that follow; nullptr when the rows
    // are held in that order already (or `tri` is empty).
    const QList<int>* ordreTrie(const QList<Tri>& tri);
    // The order kept for `tri` if it is still up to date, else nullptr.
    const QList<int>* ordreGarde(const QList<Tri>& tri) const;
    // The rows of `vue` sorted by `tri` (stable, from the order they are held in); a sort of every row
    // is kept, and a sort by other fields drops the order kept.
    QList<int> trier(const QList<int>& vue, const QList<Tri>& tri);

    // Filters and searches; over a text column, its folded texts (no value read, nothing folded per row).
    // The rows of `ordre` (every row held, in turn, when null) whose text contains `texte` without regard
    // to case; a Null never does.
    QList<int> contenant(int colonne, const QString& texte, const QList<int>* ordre);
    // From `position` by `pas`, the first position of `vue` whose row's field compares true with
    // `valeur` (letters compared without regard to case, accents kept); the position where the walk left
    // `vue` when none does.
    int chercher(int colonne, Comparaison comparaison, const QVariant& valeur, const QList<int>& vue,
                 int position, int pas);

    const Travail& travail() const { return m_travail; }
    // The bytes the kept collation keys take.
    qsizetype octetsCles() const;

    // A date's wall-clock day and time as one number, read from the text when it was not converted yet
    // (no time-zone conversion per row). False for a Null, or a value that is no date.
    static bool cleDate(const QVariant& valeur, Valeurs::TypeColonne type, double* cle);

private:
    // A text column's values folded, row after row in one buffer, Null marked apart.
    struct TextesPlies {
        std::vector<char16_t> textes;
        std::vector<qsizetype> debuts; // row r: from debuts[r] to debuts[r + 1]
        std::vector<char> nuls;
        void reserver(qsizetype rangs);
        // Appends the next row's value; the last row's end is appended once every row is in.
        void ajouter(const QVariant& valeur);
        void fermer() { debuts.push_back(static_cast<qsizetype>(textes.size())); }
        void remplacer(int rang, const QVariant& valeur);
        void retirer(int rang);
        bool nul(int rang) const { return nuls[static_cast<size_t>(rang)] != 0; }
        QStringView texte(int rang) const {
            const auto r = static_cast<size_t>(rang);
            return QStringView(textes.data() + debuts[r], debuts[r + 1] - debuts[r]);
        }
    };
    // A column's French collation keys (ICU's sort keys: compared as bytes, they order as the collator
    // compares), one per row in one buffer; a changed row is marked and only its key is made again, at
    // the next sort by the column.
    struct ClesCollation {
        enum Etat : char { Nul, Cle, Autre, ARefaire }; // Autre: a value that is no text (number, date)
        std::vector<unsigned char> octets;
        std::vector<quint32> debuts; // row r: from debuts[r] to debuts[r + 1]
        std::vector<char> etats;
        qsizetype aRefaire = 0;
        const unsigned char* cle(size_t r) const { return octets.data() + debuts[r]; }
        quint32 longueur(size_t r) const { return debuts[r + 1] - debuts[r]; }
        void marquer(size_t r);
    };

    const TextesPlies& textesPlies(int colonne);
    const ClesCollation& clesCollation(int colonne);
    void garderClesIdentiques(const Source& anciens);
    bool estTexte(int colonne) const;
    void plierAuPassage(const QList<int>& vue, int colonne);
    void trierRangs(QList<int>& vue, const QList<Tri>& tri);
    bool trierUnTexte(QList<int>& vue, const ClesCollation& k, bool croissant);

    const Source& m_source;
    // By column, made by the first filter or search, or by a sort of every row by the column; a written,
    // added or deleted row is folded again or taken out, the others kept.
    std::unordered_map<int, TextesPlies> m_textesPlies;
    // By column, made by the first sort by the column; a written or added row is marked, its key made
    // again at the next sort, and the rows read again keep the keys of their unchanged texts.
    std::unordered_map<int, ClesCollation> m_clesCollation;
    // Every row in the order of m_triGarde, kept for the filters that follow each other while an operator
    // types (a filter then walks it instead of sorting again); dropped when the rows or the sort change.
    QList<int> m_ordreTrie;
    QList<Tri> m_triGarde;
    bool m_ordreTrieAJour = false;
    // The order SQL gave the rows in, when it is the one a sort makes; it holds until a row is written
    // or added (a delete keeps it).
    QList<Tri> m_ordreLu;
    bool m_rangsDansOrdreLu = false;
    Travail m_travail;
};
