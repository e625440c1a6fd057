/*
 * Declares the demo site's page builders; each one returns a complete UTF-8 HTML document, and
 * BookLink returns a link string.
 */
#pragma once

#include <string>

#include "Books.h"

// The demo site's HTML pages (UTF-8). `siteRoot` is "http://127.0.0.1:PORT".
std::string BookLink(const DemoBook& book, const std::string& siteRoot);
std::string IndexPage(const std::string& siteRoot);
std::string AdStrip(const std::string& name);
std::string BookPage(const DemoBook& book, const std::string& siteRoot);
// `book` may be null; the page then reports that no book has id `bookId`.
std::string CommentPage(const DemoBook* book, const std::string& bookId);
std::string SearchPage(const std::string& keyword, const std::string& siteRoot);
std::string UploadPage(const std::string& message);
std::string UserInfoPage();
std::string SimplePage(const std::string& title, const std::string& body);
std::string QuickReadPage();
std::string HtmlEscape(const std::string& text);
