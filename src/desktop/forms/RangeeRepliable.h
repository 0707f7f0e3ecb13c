#pragma once

#include <QLayout>
#include <QList>

// A row of groups of controls (each a widget with its own layout) that goes on to a further line where
// the width runs short, left-aligned, each group whole: a toolbar whose captions, longer in another
// language or on a smaller screen, never push a control out of the window. Its least width is its widest
// group's, and its height the lines it takes at the width it has (height for width).
class RangeeRepliable : public QLayout {
public:
    explicit RangeeRepliable(QWidget* parent = nullptr, int espacement = 12);
    ~RangeeRepliable() override;

    void addItem(QLayoutItem* item) override;
    int count() const override { return static_cast<int>(m_elements.size()); }
    QLayoutItem* itemAt(int index) const override;
    QLayoutItem* takeAt(int index) override;
    Qt::Orientations expandingDirections() const override { return {}; }
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int largeur) const override;
    QSize minimumSize() const override;
    QSize sizeHint() const override;
    void setGeometry(const QRect& rect) override;

private:
    // Places the groups within `zone` (only measures when `placer` is false); the height they take.
    int disposer(const QRect& zone, bool placer) const;

    QList<QLayoutItem*> m_elements;
    int m_espacement;
};
