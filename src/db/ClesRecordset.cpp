#include "db/ClesRecordset.h"

#include "common/ErreurExecution.h"

#include <QHash>
#include <algorithm>
#include <cstring>
#include <functional>
#include <iterator>
#include <limits>
#include <memory>
#include <numeric>
#include <optional>
#include <unicode/ucol.h>

using Valeurs::TypeColonne;

namespace {

bool estNombreOuBooleen(const QVariant& v) {
    return Valeurs::estNombre(v) || v.metaType().id() == QMetaType::Bool;
}

const QString* texteDe(const QVariant& v) {
    return !v.isNull() && v.metaType().id() == QMetaType::QString ? static_cast<const QString*>(v.constData())
                                                                  : nullptr;
}

// The French order without regard to case, set up as QCollator sets up ICU for QLocale(French, France)
// and Qt::CaseInsensitive (normalisation on, secondary strength: accents count, case does not; digits one
// by one; blanks and punctuation count), so that its sort keys, compared as bytes, order exactly as
// QCollator::compare does. One per thread: an ICU collator is not shared between threads.
class CollateurFrancais {
public:
    static CollateurFrancais& duFil() {
        thread_local CollateurFrancais c;
        return c;
    }
    // Appends the key of `texte`, its closing zero byte included (the only zero of a key).
    void ajouterCle(QStringView texte, std::vector<unsigned char>& octets) const {
        const auto* u = reinterpret_cast<const UChar*>(texte.utf16());
        const auto l = static_cast<int32_t>(texte.size());
        unsigned char tampon[512];
        const int32_t n = ucol_getSortKey(m_icu, u, l, tampon, sizeof tampon);
        if (n <= static_cast<int32_t>(sizeof tampon)) {
            octets.insert(octets.end(), tampon, tampon + n);
            return;
        }
        const size_t debut = octets.size();
        octets.resize(debut + static_cast<size_t>(n));
        ucol_getSortKey(m_icu, u, l, octets.data() + debut, n);
    }
    CollateurFrancais(const CollateurFrancais&) = delete;
    CollateurFrancais& operator=(const CollateurFrancais&) = delete;

private:
    CollateurFrancais() {
        UErrorCode e = U_ZERO_ERROR;
        m_icu = ucol_open("fr_FR", &e);
        ucol_setAttribute(m_icu, UCOL_NORMALIZATION_MODE, UCOL_ON, &e);
        ucol_setAttribute(m_icu, UCOL_STRENGTH, UCOL_SECONDARY, &e);
        ucol_setAttribute(m_icu, UCOL_NUMERIC_COLLATION, UCOL_OFF, &e);
        ucol_setAttribute(m_icu, UCOL_ALTERNATE_HANDLING, UCOL_NON_IGNORABLE, &e);
        if (U_FAILURE(e))
            qFatal("Collation française indisponible : %s", u_errorName(e));
    }
    ~CollateurFrancais() { ucol_close(m_icu); }
    UCollator* m_icu = nullptr;
};

// Rows taken with the Nulls apart, then the rest sorted: Nulls first ascending, last descending.
template <typename Entree>
QList<int> avecNuls(const QList<int>& nuls, const std::vector<Entree>& entrees, bool croissant) {
    QList<int> triee;
    triee.reserve(nuls.size() + static_cast<qsizetype>(entrees.size()));
    if (croissant)
        triee.append(nuls);
    for (const Entree& e : entrees)
        triee.append(e.rang);
    if (!croissant)
        triee.append(nuls);
    return triee;
}

} // namespace

// ---- What is kept: folded texts and collation keys, by column, made at the first need.

void ClesRecordset::TextesPlies::reserver(qsizetype rangs) {
    debuts.reserve(static_cast<size_t>(rangs) + 1);
    nuls.reserve(static_cast<size_t>(rangs));
    textes.reserve(static_cast<size_t>(rangs) * 16);
}

void ClesRecordset::TextesPlies::ajouter(const QVariant& v) {
    debuts.push_back(static_cast<qsizetype>(textes.size()));
    nuls.push_back(v.isNull() ? 1 : 0);
    if (v.isNull())
        return;
    if (const QString* t = texteDe(v))
        Valeurs::ajouterPlie(*t, textes);
    else
        Valeurs::ajouterPlie(v.toString(), textes);
}

void ClesRecordset::TextesPlies::remplacer(int rang, const QVariant& v) {
    TextesPlies nouveau;
    nouveau.ajouter(v);
    const auto r = static_cast<size_t>(rang);
    const auto debut = textes.begin() + debuts[r];
    const auto ecart = static_cast<qsizetype>(nouveau.textes.size()) - (debuts[r + 1] - debuts[r]);
    textes.insert(textes.erase(debut, textes.begin() + debuts[r + 1]), nouveau.textes.begin(),
                  nouveau.textes.end());
    for (size_t i = r + 1; i < debuts.size(); ++i)
        debuts[i] += ecart;
    nuls[r] = nouveau.nuls.front();
}

void ClesRecordset::TextesPlies::retirer(int rang) {
    const auto r = static_cast<size_t>(rang);
    const qsizetype longueur = debuts[r + 1] - debuts[r];
    textes.erase(textes.begin() + debuts[r], textes.begin() + debuts[r + 1]);
    debuts.erase(debuts.begin() + rang);
    for (size_t i = r; i < debuts.size(); ++i)
        debuts[i] -= longueur;
    nuls.erase(nuls.begin() + rang);
}

const ClesRecordset::TextesPlies& ClesRecordset::textesPlies(int colonne) {
    auto it = m_textesPlies.find(colonne);
    if (it != m_textesPlies.end())
        return it->second;
    // Every row at once, in the order the rows are held (a search in the sort's order would reach them
    // scattered). A sort by the column has usually made them already.
    const int n = m_source.nombreRangs();
    TextesPlies t;
    t.reserver(n);
    for (int r = 0; r < n; ++r)
        t.ajouter(m_source.valeurRang(r, colonne));
    t.fermer();
    return m_textesPlies.emplace(colonne, std::move(t)).first->second;
}

void ClesRecordset::ClesCollation::marquer(size_t r) {
    if (etats[r] != ARefaire) {
        etats[r] = ARefaire;
        ++aRefaire;
    }
}

const ClesRecordset::ClesCollation& ClesRecordset::clesCollation(int colonne) {
    ClesCollation& k = m_clesCollation[colonne];
    const size_t n = static_cast<size_t>(m_source.nombreRangs());
    if (k.etats.size() != n) {
        // Made for the first time: every row.
        k = ClesCollation();
        k.etats.assign(n, ClesCollation::ARefaire);
        k.debuts.assign(n + 1, 0);
        k.aRefaire = static_cast<qsizetype>(n);
    }
    if (k.aRefaire == 0)
        return k;
    // The buffer made again in one pass: the kept keys copied, the marked ones made.
    const bool tout = k.aRefaire == static_cast<qsizetype>(n);
    std::vector<unsigned char> octets;
    octets.reserve(tout ? n * 12 : k.octets.size() + static_cast<size_t>(k.aRefaire) * 16);
    const TypeColonne type = m_source.typeColonne(colonne);
    CollateurFrancais& collateur = CollateurFrancais::duFil();
    for (size_t r = 0; r < n; ++r) {
        const quint32 debut = static_cast<quint32>(octets.size());
        if (k.etats[r] != ClesCollation::ARefaire) {
            octets.insert(octets.end(), k.cle(r), k.cle(r) + k.longueur(r));
        } else {
            const QVariant& v = m_source.valeurRang(static_cast<int>(r), colonne);
            if (v.isNull()) {
                k.etats[r] = ClesCollation::Nul;
            } else if (v.metaType().id() == QMetaType::QDateTime || type == TypeColonne::DateHeure ||
                       estNombreOuBooleen(v)) {
                k.etats[r] = ClesCollation::Autre;
            } else {
                if (const QString* t = texteDe(v))
                    collateur.ajouterCle(*t, octets);
                else
                    collateur.ajouterCle(v.toString(), octets);
                k.etats[r] = ClesCollation::Cle;
                ++m_travail.clesCalculees;
            }
        }
        if (octets.size() > std::numeric_limits<quint32>::max())
            throw ErreurExecution(ErreurExecution::ErreurBase, QStringLiteral("Trop de texte à trier"),
                                  QStringLiteral("Recordset"));
        k.debuts[r] = debut;
    }
    k.debuts[n] = static_cast<quint32>(octets.size());
    if (octets.capacity() > octets.size() + octets.size() / 4)
        octets.shrink_to_fit();
    k.octets = std::move(octets);
    k.aRefaire = 0;
    return k;
}

qsizetype ClesRecordset::octetsCles() const {
    size_t octets = 0;
    for (const auto& [c, k] : m_clesCollation)
        octets += k.octets.capacity() + k.debuts.capacity() * sizeof(quint32) + k.etats.capacity();
    return static_cast<qsizetype>(octets);
}

// ---- When it is renewed: every change of the rows is told here, and only what it touched is made again.

void ClesRecordset::vider() {
    m_textesPlies.clear();
    m_clesCollation.clear();
    m_ordreTrieAJour = false;
    m_ordreLu.clear();
    m_rangsDansOrdreLu = false;
}

void ClesRecordset::rangsLus(const Source* anciens) {
    m_ordreTrieAJour = false;
    m_textesPlies.clear();
    if (anciens)
        garderClesIdentiques(*anciens);
    else
        m_clesCollation.clear();
    m_rangsDansOrdreLu = !m_ordreLu.isEmpty();
}

void ClesRecordset::ordreLu(QList<Tri> ordre) {
    m_ordreLu = std::move(ordre);
    m_rangsDansOrdreLu = !m_ordreLu.isEmpty();
}

void ClesRecordset::rangEcrit(int rang, const QList<bool>& colonnes) {
    m_ordreTrieAJour = false;
    m_rangsDansOrdreLu = false;
    for (auto& [c, t] : m_textesPlies)
        if (colonnes.value(c))
            t.remplacer(rang, m_source.valeurRang(rang, c));
    for (auto& [c, k] : m_clesCollation)
        if (colonnes.value(c) && static_cast<size_t>(rang) < k.etats.size())
            k.marquer(static_cast<size_t>(rang));
}

void ClesRecordset::rangAjoute() {
    // Held last, whatever its values: the rows are no longer in the order SQL gave.
    m_ordreTrieAJour = false;
    m_rangsDansOrdreLu = false;
    const int rang = m_source.nombreRangs() - 1;
    for (auto& [c, t] : m_textesPlies) {
        t.debuts.pop_back();
        t.ajouter(m_source.valeurRang(rang, c));
        t.fermer();
    }
    for (auto& [c, k] : m_clesCollation) {
        k.etats.push_back(ClesCollation::ARefaire);
        k.debuts.push_back(k.debuts.back());
        ++k.aRefaire;
    }
}

void ClesRecordset::rangSupprime(int rang) {
    m_ordreTrieAJour = false;
    for (auto& [c, t] : m_textesPlies)
        t.retirer(rang);
    for (auto& [c, k] : m_clesCollation) {
        const auto i = static_cast<size_t>(rang);
        if (i >= k.etats.size())
            continue;
        const quint32 longueur = k.longueur(i);
        k.octets.erase(k.octets.begin() + k.debuts[i], k.octets.begin() + k.debuts[i + 1]);
        k.debuts.erase(k.debuts.begin() + rang);
        for (size_t j = i; j < k.debuts.size(); ++j)
            k.debuts[j] -= longueur;
        if (k.etats[i] == ClesCollation::ARefaire)
            --k.aRefaire;
        k.etats.erase(k.etats.begin() + rang);
    }
}

void ClesRecordset::garderClesIdentiques(const Source& anciens) {
    const size_t n = static_cast<size_t>(m_source.nombreRangs());
    const size_t avantN = static_cast<size_t>(anciens.nombreRangs());
    for (auto& [c, k] : m_clesCollation) {
        // The same query reads the same rows in the same order, but for those added, deleted or changed
        // meanwhile: each row is first compared with the row held at its place, then looked up among the
        // texts held.
        ClesCollation nk;
        nk.etats.assign(n, ClesCollation::ARefaire);
        nk.debuts.assign(n + 1, 0);
        nk.octets.reserve(k.octets.size());
        QHash<QStringView, size_t> parTexte;
        bool indexe = false;
        for (size_t r = 0; r < n; ++r) {
            nk.debuts[r] = static_cast<quint32>(nk.octets.size());
            const QVariant& apres = m_source.valeurRang(static_cast<int>(r), c);
            if (apres.isNull()) {
                nk.etats[r] = ClesCollation::Nul;
                continue;
            }
            const QString* t = texteDe(apres);
            if (!t) {
                ++nk.aRefaire;
                continue;
            }
            size_t ancien = r;
            const QString* avant = r < k.etats.size() && r < avantN && k.etats[r] == ClesCollation::Cle
                                       ? texteDe(anciens.valeurRang(static_cast<int>(r), c))
                                       : nullptr;
            if (!avant || *avant != *t) {
                if (!indexe) {
                    parTexte.reserve(static_cast<qsizetype>(k.etats.size()));
                    for (size_t i = 0; i < k.etats.size() && i < avantN; ++i)
                        if (k.etats[i] == ClesCollation::Cle)
                            if (const QString* a = texteDe(anciens.valeurRang(static_cast<int>(i), c)))
                                parTexte.insert(QStringView(*a), i);
                    indexe = true;
                }
                const auto it = parTexte.constFind(QStringView(*t));
                if (it == parTexte.constEnd()) {
                    ++nk.aRefaire;
                    continue;
                }
                ancien = *it;
            }
            nk.etats[r] = ClesCollation::Cle;
            nk.octets.insert(nk.octets.end(), k.cle(ancien), k.cle(ancien) + k.longueur(ancien));
        }
        nk.debuts[n] = static_cast<quint32>(nk.octets.size());
        k = std::move(nk);
    }
}

// ---- How it sorts: the kept order first, then the rows' own order, then one of three sorts.

bool ClesRecordset::dejaDansLOrdre(const QList<Tri>& tri) const {
    if (!m_rangsDansOrdreLu || tri.isEmpty() || tri.size() > m_ordreLu.size())
        return false;
    return std::equal(tri.begin(), tri.end(), m_ordreLu.begin());
}

const QList<int>* ClesRecordset::ordreGarde(const QList<Tri>& tri) const {
    return m_ordreTrieAJour && !tri.isEmpty() && tri == m_triGarde ? &m_ordreTrie : nullptr;
}

const QList<int>* ClesRecordset::ordreTrie(const QList<Tri>& tri) {
    if (tri.isEmpty() || dejaDansLOrdre(tri))
        return nullptr;
    if (!ordreGarde(tri)) {
        m_ordreTrie.resize(m_source.nombreRangs());
        std::iota(m_ordreTrie.begin(), m_ordreTrie.end(), 0);
        trierRangs(m_ordreTrie, tri);
        m_triGarde = tri;
        m_ordreTrieAJour = true;
    }
    return &m_ordreTrie;
}

QList<int> ClesRecordset::trier(const QList<int>& rangs, const QList<Tri>& tri) {
    // Another sort: the order kept for the last one goes.
    if (tri != m_triGarde)
        m_ordreTrieAJour = false;
    // The rows taken in the order they are held (already the sort's when SQL gave it): each row marked,
    // then taken in that order, rather than sorted.
    QList<int> vue = rangs;
    const int n = m_source.nombreRangs();
    if (!std::is_sorted(vue.begin(), vue.end())) {
        std::vector<char> montre(static_cast<size_t>(n), 0);
        for (const int r : rangs)
            montre[static_cast<size_t>(r)] = 1;
        vue.clear();
        for (int r = 0; r < n; ++r)
            if (montre[static_cast<size_t>(r)])
                vue.append(r);
    }
    if (!dejaDansLOrdre(tri))
        trierRangs(vue, tri);
    if (!tri.isEmpty() && vue.size() == n) {
        // Every row: this is the sort a filter walks, kept rather than made again at the next one.
        m_ordreTrie = vue;
        m_triGarde = tri;
        m_ordreTrieAJour = true;
    }
    return vue;
}

bool ClesRecordset::estTexte(int colonne) const {
    const TypeColonne t = m_source.typeColonne(colonne);
    return t == TypeColonne::Texte || t == TypeColonne::Inconnu || t == TypeColonne::Binaire;
}

void ClesRecordset::plierAuPassage(const QList<int>& vue, int colonne) {
    // A sort of every row (they come in the order they are held) also folds the text it sorts by, while
    // each value is at hand, for the filters and searches that follow (a search by the sort's field).
    if (vue.size() != m_source.nombreRangs() || m_source.typeColonne(colonne) != TypeColonne::Texte ||
        m_textesPlies.count(colonne))
        return;
    TextesPlies t;
    t.reserver(vue.size());
    for (const int r : vue) {
        if (t.nuls.size() != size_t(r))
            return; // the rows came in another order
        t.ajouter(m_source.valeurRang(r, colonne));
    }
    t.fermer();
    m_textesPlies.emplace(colonne, std::move(t));
}

void ClesRecordset::trierRangs(QList<int>& vue, const QList<Tri>& tri) {
    struct Colonne {
        int colonne;
        bool croissant;
        TypeColonne type;
        const ClesCollation* cles; // the kept keys of a column of text
    };
    QList<Colonne> colonnes;
    for (const Tri& t : tri)
        if (t.colonne >= 0)
            colonnes.append({t.colonne, t.croissant, m_source.typeColonne(t.colonne), nullptr});
    if (colonnes.isEmpty() || vue.size() < 2)
        return;
    ++m_travail.tris;
    // A column of numbers or dates that holds a text after all has its keys made at the first text met;
    // the kept keys are made before any is looked at (making one can move no other).
    for (Colonne& c : colonnes)
        if (estTexte(c.colonne))
            c.cles = &clesCollation(c.colonne);
    for (const Colonne& c : colonnes)
        plierAuPassage(vue, c.colonne);
    if (colonnes.size() == 1 && colonnes.first().cles &&
        trierUnTexte(vue, *colonnes.first().cles, colonnes.first().croissant))
        return;

    // Keys computed once per row and field: the kept collation keys for text, numbers for the rest.
    struct Cle {
        int classe; // 0 Null, 1 number or date, 2 text
        double nombre;
        const unsigned char* texte;
        quint32 longueur;
    };
    const size_t n = static_cast<size_t>(vue.size());
    std::vector<Cle> cles;
    cles.reserve(n * static_cast<size_t>(colonnes.size()));
    for (const int r : vue) {
        for (Colonne& c : colonnes) {
            const auto i = static_cast<size_t>(r);
            if (c.cles && c.cles->etats[i] == ClesCollation::Cle) {
                cles.push_back({2, 0, c.cles->cle(i), c.cles->longueur(i)});
                continue;
            }
            const QVariant& v = m_source.valeurRang(r, c.colonne);
            const TypeColonne type = c.type;
            double date = 0;
            if (v.isNull()) {
                cles.push_back({0, 0, nullptr, 0});
            } else if (v.metaType().id() == QMetaType::QDateTime || type == TypeColonne::DateHeure) {
                if (cleDate(v, type, &date))
                    cles.push_back({1, date, nullptr, 0});
                else
                    cles.push_back({0, 0, nullptr, 0});
            } else if (estNombreOuBooleen(v)) {
                cles.push_back({1, v.toDouble(), nullptr, 0});
            } else {
                if (!c.cles)
                    c.cles = &clesCollation(c.colonne);
                cles.push_back({2, 0, c.cles->cle(i), c.cles->longueur(i)});
            }
        }
    }
    const size_t k = static_cast<size_t>(colonnes.size());
    if (k == 1 && std::all_of(cles.begin(), cles.end(), [](const Cle& c) { return c.classe < 2; })) {
        // One column of numbers or dates, the sort of a grid's header: the Nulls apart, then the numbers
        // beside their rows, compared directly.
        struct Nombre {
            double nombre;
            int rang;
        };
        QList<int> nuls;
        std::vector<Nombre> nombres;
        nombres.reserve(n);
        for (size_t i = 0; i < n; ++i) {
            if (cles[i].classe == 0)
                nuls.append(vue.at(static_cast<qsizetype>(i)));
            else
                nombres.push_back({cles[i].nombre, vue.at(static_cast<qsizetype>(i))});
        }
        const bool croissant = colonnes.first().croissant;
        std::stable_sort(nombres.begin(), nombres.end(), [croissant](const Nombre& a, const Nombre& b) {
            return croissant ? a.nombre < b.nombre : b.nombre < a.nombre;
        });
        vue = avecNuls(nuls, nombres, croissant);
        return;
    }
    // Several fields, or text among numbers: field after field, Nulls before numbers before texts.
    std::vector<int> ordre(n);
    std::iota(ordre.begin(), ordre.end(), 0);
    std::stable_sort(ordre.begin(), ordre.end(), [&](int a, int b) {
        for (size_t j = 0; j < k; ++j) {
            const Cle& x = cles[static_cast<size_t>(a) * k + j];
            const Cle& y = cles[static_cast<size_t>(b) * k + j];
            int c;
            if (x.classe != y.classe) {
                c = x.classe < y.classe ? -1 : 1;
            } else if (x.classe == 1) {
                c = x.nombre < y.nombre ? -1 : (x.nombre > y.nombre ? 1 : 0);
            } else if (x.classe == 2) {
                c = std::memcmp(x.texte, y.texte, std::min(x.longueur, y.longueur));
                if (c == 0)
                    c = x.longueur < y.longueur ? -1 : (x.longueur > y.longueur ? 1 : 0);
            } else {
                c = 0;
            }
            if (c != 0)
                return colonnes.at(static_cast<qsizetype>(j)).croissant ? c < 0 : c > 0;
        }
        return false;
    });
    QList<int> triee;
    triee.reserve(vue.size());
    for (const int i : ordre)
        triee.append(vue.at(i));
    vue = std::move(triee);
}

bool ClesRecordset::trierUnTexte(QList<int>& vue, const ClesCollation& k, bool croissant) {
    // One column of text, the usual sort of a list: its Nulls apart, then the keys' first eight bytes as
    // one number beside each row, the rest of the key compared only when those are equal. False, nothing
    // done, when the column holds a number or a date.
    for (const int r : vue)
        if (k.etats[static_cast<size_t>(r)] == ClesCollation::Autre)
            return false;
    struct Entree {
        quint64 tete;
        int rang;
    };
    QList<int> nuls;
    std::vector<Entree> entrees;
    entrees.reserve(static_cast<size_t>(vue.size()));
    for (const int r : vue) {
        const auto i = static_cast<size_t>(r);
        if (k.etats[i] == ClesCollation::Nul) {
            nuls.append(r);
            continue;
        }
        const unsigned char* cle = k.cle(i);
        const quint32 l = std::min<quint32>(k.longueur(i), 8);
        quint64 tete = 0;
        for (quint32 j = 0; j < 8; ++j)
            tete = (tete << 8) | (j < l ? cle[j] : 0);
        entrees.push_back({tete, r});
    }
    // A key ends with its only zero byte: keys equal in their first eight bytes, one of them no longer,
    // are equal.
    const auto avant = [&k](const Entree& a, const Entree& b) {
        if (a.tete != b.tete)
            return a.tete < b.tete;
        const auto ia = static_cast<size_t>(a.rang), ib = static_cast<size_t>(b.rang);
        const quint32 la = k.longueur(ia), lb = k.longueur(ib);
        if (la <= 8 || lb <= 8)
            return false;
        const int c = std::memcmp(k.cle(ia) + 8, k.cle(ib) + 8, std::min(la, lb) - 8);
        return c != 0 ? c < 0 : la < lb;
    };
    if (croissant)
        std::stable_sort(entrees.begin(), entrees.end(), avant);
    else
        std::stable_sort(entrees.begin(), entrees.end(),
                         [&avant](const Entree& a, const Entree& b) { return avant(b, a); });
    vue = avecNuls(nuls, entrees, croissant);
    return true;
}

bool ClesRecordset::cleDate(const QVariant& v, TypeColonne type, double* cle) {
    if (v.isNull())
        return false;
    QDate jour;
    QTime heure;
    if (v.metaType().id() == QMetaType::QDateTime) {
        const QDateTime& d = *static_cast<const QDateTime*>(v.constData());
        if (!d.isValid())
            return false;
        jour = d.date();
        heure = d.time();
    } else if (type != TypeColonne::DateHeure) {
        return false;
    } else if (const QString* t = texteDe(v)) {
        if (!Valeurs::lireTexteDate(*t, &jour, &heure))
            return false;
    } else if (!Valeurs::lireTexteDate(v.toString(), &jour, &heure)) {
        return false;
    }
    *cle = static_cast<double>(jour.toJulianDay()) * 86400000.0 + heure.msecsSinceStartOfDay();
    return true;
}

// ---- Filters and searches: over a text column, its folded texts (no value read, nothing folded per row).

namespace {

// Three-way comparison of a search: numbers as numbers, dates as dates, text folded to one case.
int comparer(const QVariant& a, const QVariant& b) {
    if (estNombreOuBooleen(a) || estNombreOuBooleen(b)) {
        bool okA = false, okB = false;
        const double x = a.toDouble(&okA);
        const double y = b.toDouble(&okB);
        if (okA && okB)
            return x < y ? -1 : (x > y ? 1 : 0);
    }
    const bool dateA = a.metaType().id() == QMetaType::QDateTime;
    const bool dateB = b.metaType().id() == QMetaType::QDateTime;
    if (dateA || dateB) {
        const QDateTime x = Valeurs::lireDate(a), y = Valeurs::lireDate(b);
        return x < y ? -1 : (x > y ? 1 : 0);
    }
    // Qt's case-blind comparison folds every letter one by one and keeps accents, as plierCasse does.
    const int c = QString::compare(a.toString(), b.toString(), Qt::CaseInsensitive);
    return c < 0 ? -1 : (c > 0 ? 1 : 0);
}

// A text comparison of a search (Comme, CommencePar, EgalTexte) with its value folded once: it compares a
// field's text folded as Valeurs::plierCasse folds it, which answers as Qt's case-blind comparisons do
// (letter by letter, accents kept).
struct ComparaisonTexte {
    enum Sorte { Jamais, Debut, Partie, Egal, Motif } sorte = Jamais;
    QString texte;
    std::shared_ptr<Valeurs::MotifLike> motif;

    bool operator()(QStringView plie) const {
        switch (sorte) {
        case Debut:
            return plie.startsWith(texte);
        case Partie:
            return plie.contains(texte);
        case Egal:
            return plie == texte;
        case Motif:
            return motif->correspond(plie);
        case Jamais:
            break;
        }
        return false;
    }
};

// Nothing when the comparison is not one of text.
std::optional<ComparaisonTexte> comparaisonTexte(ClesRecordset::Comparaison comparaison,
                                                 const QVariant& valeur) {
    using C = ClesRecordset::Comparaison;
    if (comparaison != C::Comme && comparaison != C::CommencePar && comparaison != C::EgalTexte)
        return std::nullopt;
    ComparaisonTexte r;
    if (valeur.isNull())
        return r;
    QString texte = valeur.toString();
    if (comparaison == C::CommencePar) {
        r.sorte = ComparaisonTexte::Debut;
    } else if (comparaison == C::EgalTexte) {
        r.sorte = ComparaisonTexte::Egal;
    } else {
        // "*" and "%" both match any run of characters; every other character is literal.
        texte.replace(u'%', u'*');
        // What a search box types, a plain beginning ("DUR*") or a plain part ("*ère*"), is compared
        // without the pattern's work.
        const qsizetype premiere = texte.indexOf(u'*');
        if (premiere == texte.size() - 1) {
            r.sorte = ComparaisonTexte::Debut;
            texte.truncate(premiere);
        } else if (premiere == 0 && texte.size() > 1 && texte.indexOf(u'*', 1) == texte.size() - 1) {
            r.sorte = ComparaisonTexte::Partie;
            texte = texte.mid(1, texte.size() - 2);
        } else {
            r.sorte = ComparaisonTexte::Motif;
            r.motif = std::make_shared<Valeurs::MotifLike>(texte, u'*', QChar(), QChar());
            return r;
        }
    }
    r.texte = Valeurs::plierCasse(texte);
    return r;
}

// The comparison of a search, prepared once for every row it looks at, for a column of that type. `*brut` is
// set when it takes the cells as read (dates of SQLite still as text) rather than converted.
std::function<bool(const QVariant&)> comparateur(ClesRecordset::Comparaison comparaison,
                                                 const QVariant& valeur, TypeColonne type, bool* brut) {
    using C = ClesRecordset::Comparaison;
    *brut = false;
    if (const std::optional<ComparaisonTexte> texte = comparaisonTexte(comparaison, valeur))
        return [t = *texte](const QVariant& champ) {
            return !champ.isNull() && t(Valeurs::plierCasse(champ.toString()));
        };
    double cible = 0;
    if (type == TypeColonne::DateHeure && valeur.metaType().id() == QMetaType::QDateTime &&
        ClesRecordset::cleDate(valeur, type, &cible)) {
        // A date column against a date: by their wall-clock fields.
        *brut = true;
        return [comparaison, cible, type](const QVariant& champ) {
            double cle = 0;
            if (!ClesRecordset::cleDate(champ, type, &cle))
                return comparaison == C::Different; // Null, or no date
            switch (comparaison) {
            case C::Egal:
                return cle == cible;
            case C::Different:
                return cle != cible;
            case C::Inferieur:
                return cle < cible;
            case C::InferieurOuEgal:
                return cle <= cible;
            case C::Superieur:
                return cle > cible;
            case C::SuperieurOuEgal:
                return cle >= cible;
            default:
                return false;
            }
        };
    }
    return [comparaison, valeur](const QVariant& champ) {
        if (champ.isNull() || valeur.isNull()) {
            const bool memes = champ.isNull() && valeur.isNull();
            return comparaison == C::Egal ? memes : (comparaison == C::Different ? !memes : false);
        }
        const int c = comparer(champ, valeur);
        switch (comparaison) {
        case C::Egal:
            return c == 0;
        case C::Different:
            return c != 0;
        case C::Inferieur:
            return c < 0;
        case C::InferieurOuEgal:
            return c <= 0;
        case C::Superieur:
            return c > 0;
        case C::SuperieurOuEgal:
            return c >= 0;
        default:
            return false;
        }
    };
}

} // namespace

QList<int> ClesRecordset::contenant(int colonne, const QString& texte, const QList<int>* ordre) {
    const TextesPlies& t = textesPlies(colonne);
    const QString partie = Valeurs::plierCasse(texte);
    const auto garder = [&](int r) { return !t.nul(r) && t.texte(r).contains(partie); };
    QList<int> vue;
    if (ordre) {
        vue.reserve(ordre->size());
        std::copy_if(ordre->begin(), ordre->end(), std::back_inserter(vue), garder);
    } else {
        const int n = m_source.nombreRangs();
        vue.reserve(n);
        for (int r = 0; r < n; ++r)
            if (garder(r))
                vue.append(r);
    }
    return vue;
}

int ClesRecordset::chercher(int colonne, Comparaison comparaison, const QVariant& valeur,
                            const QList<int>& vue, int position, int pas) {
    const int n = static_cast<int>(vue.size());
    const auto premiere = [&](auto&& satisfait) {
        while (position >= 0 && position < n && !satisfait(vue.at(position)))
            position += pas;
        return position;
    };
    if (m_source.typeColonne(colonne) == TypeColonne::Texte)
        if (const std::optional<ComparaisonTexte> texte = comparaisonTexte(comparaison, valeur)) {
            // A text column: its kept folded texts.
            const TextesPlies& t = textesPlies(colonne);
            return premiere([&](int r) { return !t.nul(r) && (*texte)(t.texte(r)); });
        }
    bool brut = false;
    const auto satisfait = comparateur(comparaison, valeur, m_source.typeColonne(colonne), &brut);
    return premiere([&](int r) {
        return satisfait(brut ? m_source.valeurRang(r, colonne) : m_source.valeurLue(r, colonne));
    });
}
