// An empty folder still makes a library.
