// The built-in pages shown in place of a site page that cannot be loaded.
#include "ui/MenuTemplate.h"

namespace {
// Page 148: the home tab's picture 147, centred, nothing else (its twin of twice the
// pixels on a screen scaled to 200 %).
const char* const kPage148 = R"(<!DOCTYPE html>
<html><head><meta charset="utf-8"><title>悦卷网</title>
<style>html,body{margin:0;padding:0;overflow:hidden;height:100%;background:#ffffff}
body{display:flex;align-items:center;justify-content:center}
img{display:block;width:1000px;height:600px}</style></head>
<body oncontextmenu="return false"><img src="JPG/147" srcset="JPG/147 1x, JPG/147@2x 2x" alt=""></body></html>
)";

// Page 150: one line for every other view that has an error page.
const char* const kPage150 = R"(<!DOCTYPE html>
<html><head><meta charset="utf-8"><title>悦卷网</title>
<style>html,body{margin:0;padding:0;overflow:hidden;background:#ffffff}
p{margin:0;padding-top:40px;text-align:center;color:#990000;font-size:12px}</style></head>
<body oncontextmenu="return false"><p>可能网络故障，无法显示服务器最新信息！</p></body></html>
)";
}  // namespace

const char* LoadResHtml(int id) {
    switch (id) {
        case 148:
            return kPage148;
        case 150:
            return kPage150;
        default:
            return nullptr;
    }
}
