// The target that holds the shared precompiled Qt Widgets headers (QtWidgetsPch.h).
