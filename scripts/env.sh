# Sourced by the Makefile's recipes: puts the project's own Node.js first when setup had to install one.
if [ -x "$(pwd)/.tools/node/node_modules/node/bin/node" ]; then
  PATH="$(pwd)/.tools/node/node_modules/node/bin:$PATH"
  export PATH
fi
