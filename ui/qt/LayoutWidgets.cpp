/*
 * Builds widgets from rows of the layout table. Each widget is named after its row, placed at its
 * rectangle and owned by the given parent. Pictures come from the compiled-in resources.
 */
#include "ui/qt/LayoutWidgets.h"

#include <QtWidgets/QLabel>

#include "ui/qt/ImgBtn.h"

namespace orv {

namespace {

// A missing resource gives a null pixmap rather than an error.
QPixmap Picture(const QString& path) { return QPixmap(":/" + path); }

// Centre keeps the text at the top. Every other case, including a value outside the enum, is
// centred vertically.
Qt::Alignment Alignment(TAlign align) {
  switch (align) {
    case TAlign::Centre:
      return Qt::AlignHCenter | Qt::AlignTop;
    case TAlign::Right:
      return Qt::AlignRight | Qt::AlignVCenter;
    case TAlign::Middle:
      return Qt::AlignCenter;
    case TAlign::Left:
      break;
  }
  return Qt::AlignLeft | Qt::AlignVCenter;
}

}  // namespace

QLabel* MakeCaption(QWidget* parent, const TCaption& caption) {
  auto* label = new QLabel(parent);
  label->setTextFormat(Qt::PlainText);
  label->setText(Shown(caption.text));
  label->setObjectName(caption.name);
  label->setGeometry(Rect(caption.place));
  label->setAlignment(Alignment(caption.align));
  // The colour goes into the label's own palette, so it overrides the inherited colour for this
  // label only.
  QPalette colours = label->palette();
  colours.setColor(QPalette::WindowText, Colour(caption.colour));
  label->setPalette(colours);
  return label;
}

QLabel* MakeTitle(QWidget* parent, const TCaption& caption) {
  QLabel* title = MakeCaption(parent, caption);
  QFont bold = title->font();
  bold.setBold(true);
  title->setFont(bold);
  ElideToFit(*title);
  return title;
}

TImgBtn* MakePictureButton(QWidget* parent, const TPictureButton& button, bool drawCaption) {
  auto* made = new TImgBtn(parent);
  made->setObjectName(button.name);
  made->setGeometry(Rect(button.place));
  const QString stem = QString("buttons/") + button.pictures;
  // For a stem x, the three pictures are buttons/x_normal.png, buttons/x_hover.png and
  // buttons/x_pressed.png.
  made->SetPic(Picture(stem + "_normal.png"));
  made->SetPicUp(Picture(stem + "_hover.png"));
  made->SetPicDown(Picture(stem + "_pressed.png"));
  const TButtonCaption& caption = button.caption;
  // A row whose English text is empty gets no caption, even when captions are drawn.
  if (drawCaption && *caption.text.english != '\0') {
    QFont font = made->font();
    font.setPixelSize(caption.pixels);
    font.setBold(true);
    const TButtonCaptionColours& colours = caption.colours;
    made->SetCaption({Shown(caption.text),
                      Rect(caption.place),
                      font,
                      {Colour(colours.normal), Colour(colours.hover), Colour(colours.pressed)},
                      kPressedCaptionDrop});
  }
  return made;
}

QLabel* MakeStrip(QWidget* parent, const TPictureStrip& strip) {
  auto* made = new QLabel(parent);
  made->setObjectName(strip.name);
  made->setPixmap(Picture(QString("skins/") + strip.picture + ".png"));
  made->setGeometry(Rect(strip.place));
  // Hidden until the window shows it.
  made->hide();
  return made;
}

}  // namespace orv
