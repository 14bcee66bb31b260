# Real WebKitGTK under the virtual display of scripts/test; pages checked with poppler's tools.
korvane_test(pdf_test
  SOURCES pdf_test.cpp
  LIBS korvane_pdf PkgConfig::GTK
  LABELS gui
  ENV WEBKIT_DISABLE_DMABUF_RENDERER=1 NO_AT_BRIDGE=1)
