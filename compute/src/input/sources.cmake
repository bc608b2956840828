# Input on the compute side: the camera's wheel, press, drag and click.
target_sources(tessarine_compute PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/camera_input.cpp)
