// Imported first by the page's entry, so that its mark is the first thing the page's script does.
import { startMark } from './start_marks';

startMark('script');
