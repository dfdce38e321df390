# cmake -DPROGRAM=dkr_fuzz -DFOLDER=<build folder> -DNAMES=<fuzz sources> -P FuzzLinks.cmake
# Makes FOLDER/fuzz_<name> a link to FOLDER/PROGRAM for every fuzz/<name>.cpp.
foreach(src ${NAMES})
  get_filename_component(stem ${src} NAME_WE)
  file(CREATE_LINK ${PROGRAM} ${FOLDER}/fuzz_${stem} SYMBOLIC)
endforeach()
