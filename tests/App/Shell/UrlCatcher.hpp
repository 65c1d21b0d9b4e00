#pragma once

#include <QDesktopServices>
#include <QObject>
#include <QUrl>

#include <vector>

namespace orvanel::test {

// Takes the place of the browser for one URL scheme while it lives: links the application asks the
// desktop to open are recorded instead.
class UrlCatcher : public QObject {
    Q_OBJECT
public:
    explicit UrlCatcher(QString scheme);
    ~UrlCatcher() override;

    std::vector<QUrl> opened;

public slots:
    void open(const QUrl& url);

private:
    QString scheme_;
};

} // namespace orvanel::test
